/*
 * Holds the program's single instance of each master set and the helpers the list windows use
 * around them. Each Shared function returns a function-local static made on its first call.
 * LoadMasterData opens the sets in a fixed order, and CloseMasterData closes their datasets
 * without destroying them. DeleteMasterRow and DeleteWareClass turn a database error into a
 * message to the operator and a false result, while EParameterError is rethrown. ApplyTextSearch
 * replaces a dataset's filter with a case-insensitive substring test.
 */
#include "MasterData.h"

#include "data/Prompt.h"

#include <memory>

namespace {
template <class T>
T& shared()
{
    // The first call creates the instance; every later call returns the same object, so references
    // handed out stay valid.
    static const std::unique_ptr<T> instance = std::make_unique<T>();
    return *instance;
}
} // namespace

TPutinType& SharedPutinType() { return shared<TPutinType>(); }
TTakeoutType& SharedTakeoutType() { return shared<TTakeoutType>(); }
TPutinSignSet& SharedPutinSignSet() { return shared<TPutinSignSet>(); }
TTakeoutSignSet& SharedTakeoutSignSet() { return shared<TTakeoutSignSet>(); }
TWareClassSet& SharedWareClassSet() { return shared<TWareClassSet>(); }
TWareSet& SharedWareSet() { return shared<TWareSet>(); }
THouseSet& SharedHouseSet() { return shared<THouseSet>(); }
TDeptSet& SharedDeptSet() { return shared<TDeptSet>(); }
TClientSet& SharedClientSet() { return shared<TClientSet>(); }
TSupplierSet& SharedSupplierSet() { return shared<TSupplierSet>(); }
TEmployeeSet& SharedEmployeeSet() { return shared<TEmployeeSet>(); }

void LoadMasterData()
{
    SharedPutinType().Open();
    SharedTakeoutType().Open();
    SharedPutinSignSet().Open();
    SharedTakeoutSignSet().Open();

    // all exist before any is opened: the ware set's class lookups point at the class set
    TWareClassSet& classes = SharedWareClassSet();
    TWareSet& wares = SharedWareSet();
    THouseSet& houses = SharedHouseSet();
    TDeptSet& depts = SharedDeptSet();
    TClientSet& clients = SharedClientSet();
    TSupplierSet& suppliers = SharedSupplierSet();
    TEmployeeSet& employees = SharedEmployeeSet();

    classes.Open();
    wares.Open(false);
    houses.Open();
    depts.Open();
    clients.Open();
    suppliers.Open();
    employees.Open();
}

void CloseMasterData()
{
    // Only the datasets are closed; the instances remain, and LoadMasterData can reopen the same
    // objects.
    SharedPutinType().DataSet()->Close();
    SharedTakeoutType().DataSet()->Close();
    SharedPutinSignSet().DataSet()->Close();
    SharedTakeoutSignSet().DataSet()->Close();
    SharedWareClassSet().DataSet()->Close();
    SharedWareSet().DataSet()->Close();
    SharedHouseSet().DataSet()->Close();
    SharedDeptSet().DataSet()->Close();
    SharedClientSet().DataSet()->Close();
    SharedSupplierSet().DataSet()->Close();
    SharedEmployeeSet().DataSet()->Close();
}

bool DeleteMasterRow(const std::function<void()>& deleteRow)
{
    try {
        deleteRow();
        return true;
    } catch (const EParameterError&) {
        throw;   // a fault of the program, not a refusal
    } catch (const EStaleRow& e) {
        // A stale row gets its own message and no extra text.
        ShowInfo(e.Message());
        return false;
    } catch (const EZnError& e) {
        ShowInfo(QStringLiteral("为了数据的完整性,现在不能删除该资料,因为有的单据中已引用了,除非先把相关的单据删除.\r\n"
                                "如果是初始使用，请选择“文件”菜单里的初始数据功能来清除. 系统描述如下:\r\n")
                 + e.Message());
        return false;
    }
}

bool DeleteWareClass(TWareClassSet& classes, const QString& code)
{
    try {
        // The class's wares are cleared before the class itself is deleted.
        TWareSet::ClearClass(code);
        classes.DeleteClass(code);
        return true;
    } catch (const EParameterError&) {
        throw;
    } catch (const EZnError& e) {
        ShowInfo(QStringLiteral("删除类别失败，可能的原因是该类别下已有货品资料，这种情况是不能被删除的.\r\n"
                                "如果是初始使用，请选择“文件”菜单里的初始数据功能来清除. 系统描述如下:\r\n")
                 + e.Message());
        return false;
    }
}

void ApplyTextSearch(TDataSet* dataSet, const QString& fieldName, const QString& text)
{
    // The old filter is switched off before it is replaced; with empty text or no field name it
    // stays off.
    dataSet->SetFiltered(false);
    if (text.isEmpty() || fieldName.isEmpty()) {
        dataSet->SetFilter({});
        return;
    }
    // The field is looked up once and its pointer is captured, so each filter call reads that
    // field of the current row.
    TField* field = dataSet->FieldByName(fieldName);
    // A case-insensitive substring test with no pattern syntax: "ab" matches "xABy".
    dataSet->SetFilter([field, text](TDataSet&) { return field->AsString().contains(text, Qt::CaseInsensitive); });
    dataSet->SetFiltered(true);
}
