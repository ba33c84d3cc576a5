/*
 * Builds the department and employee master sets. Each gets its statements from a local function
 * and passes them to TIdMasterSet over TQuerySet, then adds its fields with fixed labels.
 */
#include "DeptSet.h"

namespace {

// Departments are listed by Id. The by-id statement binds :Code rather than :Id, so IdParam names
// Code for the base to bind the id under that name. Insert, update and delete still use :Id.
TMasterSql deptSql()
{
    TMasterSql s;
    s.Table = QStringLiteral("department");
    s.List = QStringLiteral("select * from department order by Id");
    s.ById = QStringLiteral("select * from Department where Id=:Code");
    s.IdParam = QStringLiteral("Code");
    s.Insert = QStringLiteral("insert into Department (Id,Name,Manager,Tel,Fax,Address,[Describe]) "
                              "values (:Id,:Name,:Manager,:Tel,:Fax,:Address,:Describe)");
    s.Update = QStringLiteral("update Department set Name=:Name,Manager=:Manager,Tel=:Tel,Fax=:Fax,Address=:Address,"
                              "[Describe]=:Describe where Id=:Id");
    s.Delete = QStringLiteral("delete from Department where Id=:Id");
    return s;
}

// The by-id statement binds :Id, so IdParam is left at its default. Employees are listed by Name.
TMasterSql employeeSql()
{
    TMasterSql s;
    s.Table = QStringLiteral("employee");
    s.List = QStringLiteral("select * from employee order by Name");
    s.ById = QStringLiteral("select * from employee where Id=:Id");
    s.Insert = QStringLiteral("insert into employee(Id,Name,Sex,Tel,Addr,[Note])values(:Id,:Name,:Sex,:Tel,:Addr,:Note)");
    s.Update = QStringLiteral("update employee set Name=:Name,Sex=:Sex,Tel=:Tel,Addr=:Addr,[Note]=:Note where Id=:Id");
    s.Delete = QStringLiteral("delete from employee where Id=:Id");
    return s;
}

} // namespace

TDeptSet::TDeptSet() : TIdMasterSet(deptSql())
{
    // A department's Id carries the label 编码, while an employee's Id below has an empty one.
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QStringLiteral("编码"), false);
    NameFld = AddField<TStringField>(QStringLiteral("Name"), QStringLiteral("部门名称"), true, 50);
    ManagerFld = AddField<TStringField>(QStringLiteral("Manager"), QStringLiteral("负责人"), true, 30);
    TelFld = AddField<TStringField>(QStringLiteral("Tel"), QStringLiteral("电话"), true, 50);
    FaxFld = AddField<TStringField>(QStringLiteral("Fax"), QStringLiteral("传真"), true, 50);
    AddressFld = AddField<TStringField>(QStringLiteral("Address"), QStringLiteral("地址"), true, 50);
    // Describe is a memo field with no size, as Note is for employees; the other text fields are
    // capped at 30 or 50, and Sex at 2.
    DescribeFld = AddField<TMemoField>(QStringLiteral("Describe"), QStringLiteral("描述"), false);
}

TEmployeeSet::TEmployeeSet() : TIdMasterSet(employeeSql())
{
    IdFld = AddField<TIntegerField>(QStringLiteral("Id"), QString(), false);
    NameFld = AddField<TStringField>(QStringLiteral("Name"), QStringLiteral("姓名"), true, 30);
    SexFld = AddField<TStringField>(QStringLiteral("Sex"), QStringLiteral("性别"), true, 2);
    TelFld = AddField<TStringField>(QStringLiteral("Tel"), QStringLiteral("联系电话"), true, 30);
    AddrFld = AddField<TStringField>(QStringLiteral("Addr"), QStringLiteral("联系地址"), true, 50);
    NoteFld = AddField<TMemoField>(QStringLiteral("Note"), QStringLiteral("备注"), false);
}
