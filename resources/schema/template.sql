-- Fixed rows of a new database, the same text on both engines (Booleans as true/false, which
-- SQLite also reads since 3.23).

-- Costing methods: ware.CostId stores the position the ware editor offers them in.
insert into costing (Id, Name) values (0, '加权平均法');
insert into costing (Id, Name) values (1, '移动加权平均法');
insert into costing (Id, Name) values (2, '先进先出法');
insert into costing (Id, Name) values (3, '后进先出法');

insert into putinsign (Id, Name) values (1, '正常');
insert into putinsign (Id, Name) values (-1, '退货');
insert into takeoutsign (Id, Name) values (1, '正常');
insert into takeoutsign (Id, Name) values (-1, '退货');

-- Type 1 is what a new bill starts with.
insert into putintype (Id, Name, Corp, Dept) values (1, '采购入库', true, false);
insert into putintype (Id, Name, Corp, Dept) values (2, '生产入库', false, true);
insert into putintype (Id, Name, Corp, Dept) values (3, '其他入库', false, false);
insert into takeoutype (Id, Name, Corp, Dept) values (1, '销售出库', true, false);
insert into takeoutype (Id, Name, Corp, Dept) values (2, '领用出库', false, true);
insert into takeoutype (Id, Name, Corp, Dept) values (3, '其他出库', false, false);

-- Settings read through [Value]: Booleans as 1/0, numbers and captions as text.
-- 0 feedback window on closing, 1 tip of the day, 2 first-use window.
insert into keyvalue (KeyId, [Value]) values (0, '0');
insert into keyvalue (KeyId, [Value]) values (1, '1');
insert into keyvalue (KeyId, [Value]) values (2, '1');
-- 6 and 7 decimal places of quantities and prices.
insert into keyvalue (KeyId, [Value]) values (6, '2');
insert into keyvalue (KeyId, [Value]) values (7, '2');
-- Price entry: put-in from the reference put-in price; take-out, move and stocktake at the
-- computed cost, so the bills' amounts are the stock's value under each ware's costing method.
insert into keyvalue (KeyId, [Value]) values (8, '3');
insert into keyvalue (KeyId, [Value]) values (9, '2');
insert into keyvalue (KeyId, [Value]) values (18, '2');
insert into keyvalue (KeyId, [Value]) values (19, '2');
-- 15 negative stock: warn once it happens.
insert into keyvalue (KeyId, [Value]) values (15, '1');
-- Configurable captions, as built in.
insert into keyvalue (KeyId, [Value]) values (10, '品名');
insert into keyvalue (KeyId, [Value]) values (11, '规格');
insert into keyvalue (KeyId, [Value]) values (12, '品牌');
insert into keyvalue (KeyId, [Value]) values (13, '封装');
insert into keyvalue (KeyId, [Value]) values (14, '批号');
insert into keyvalue (KeyId, [Value]) values (16, '条码');
insert into keyvalue (KeyId, [Value]) values (17, '货位');
insert into keyvalue (KeyId, [Value]) values (20, '客户');
insert into keyvalue (KeyId, [Value]) values (21, '助查码');
insert into keyvalue (KeyId, [Value]) values (22, '客户名称');
insert into keyvalue (KeyId, [Value]) values (23, '联系人');
insert into keyvalue (KeyId, [Value]) values (24, '联系电话');
insert into keyvalue (KeyId, [Value]) values (25, '传真号码');
insert into keyvalue (KeyId, [Value]) values (26, '联系地址');
insert into keyvalue (KeyId, [Value]) values (27, '邮编');
insert into keyvalue (KeyId, [Value]) values (28, '网址');
insert into keyvalue (KeyId, [Value]) values (29, '电子信箱');
insert into keyvalue (KeyId, [Value]) values (30, '法人代表');
insert into keyvalue (KeyId, [Value]) values (31, '税号');
insert into keyvalue (KeyId, [Value]) values (32, '开户银行');
insert into keyvalue (KeyId, [Value]) values (33, '银行帐号');
insert into keyvalue (KeyId, [Value]) values (34, '备注');
-- Settings kept in the typed columns: pickers' search field and check boxes, the search field
-- of the supplier, client and ware lists.
insert into keyvalue (KeyId, Vint, Vstr, Vfloat, Vbool) values (5, 0, '', 0, false);
insert into keyvalue (KeyId, Vint, Vstr, Vfloat, Vbool) values (35, 0, '', 0, false);
insert into keyvalue (KeyId, Vint, Vstr, Vfloat, Vbool) values (36, 0, '', 0, false);
insert into keyvalue (KeyId, Vint, Vstr, Vfloat, Vbool) values (37, 0, '', 0, false);
insert into keyvalue (KeyId, Vint, Vstr, Vfloat, Vbool) values (38, 0, '', 0, false);
insert into keyvalue (KeyId, Vint, Vstr, Vfloat, Vbool) values (39, 0, '', 0, false);

insert into Company (Id, CompanyName, Manager, Tel, Fax, Address, Zip, Profile, UseCount, Updated)
  values (0, '', '', '', '', '', '', '', 0, false);

-- The superuser, with an empty password, every right in the order of the operator editor and a
-- first personal desktop of the commands a new installation starts with.
insert into [operator] (LoginId, [Password], Name, Contact, [Note], Rights, Menus, Houses)
  values ('sa', '', '系统管理员', '', '', ',13,,14,,10,,9,,12,,11,,15,,8,,30,,16,,26,,17,,27,,18,,28,,19,,29,,20,,21,,23,,24,,31,,25,,10000,,100001,,10002,,10003,,10004,,10008,,10006,,10005,,10007,,10009,', '首次使用=0,0
公司信息=0,0
系统设置=0,0
操作员及权限=0,0
常用选项=0,0
每日一贴=0,0
', '');

-- No scheduled backup and no folder yet.
insert into [backup] (TypeId, BackDir) values (0, '');
