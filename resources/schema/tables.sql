-- Tables of the program, one text for both engines. Run statement by statement (a ";" ends a
-- line) through TDatabase::ExecScript, which quotes the bracketed reserved names. The words in
-- braces are the engine's own types, filled in by CreateDatabase:
--   {real} double; {timestamp} date and time; {blob} bytes; {false} Boolean false;
--   {serial} an integer key numbered by the database that never hands out an old number;
--   {date} a date with no time. On SQLite dates are 'YYYY-MM-DD' text, so that
--   "BizDate<='2008-02-01'" takes in the whole day, and anything else is refused (a date-time
--   there would silently drop out of such comparisons); date-times are
--   'YYYY-MM-DD HH:MM:SS.zzz' text and Booleans 0/1.

-- Master data

create table wareclass (
  Code varchar(50) not null primary key,
  Name varchar(50),
  [Note] varchar(50)
);

create table costing (
  Id integer not null primary key,
  Name varchar(30)
);

-- Deleting a class un-classifies its wares, as the class delete does itself beforehand.
create table ware (
  Id integer not null primary key,
  ClassId varchar(50) references wareclass (Code) on delete set null on update cascade,
  Code varchar(30),
  Name varchar(30),
  PartNo varchar(200),
  Brand varchar(30),
  Package varchar(20),
  Barcode varchar(20),
  LookId varchar(20),
  Unit varchar(10),
  InPrice {real},
  OutPrice {real},
  MinQty {real},
  MaxQty {real},
  Location varchar(50),
  [Note] varchar(50),
  CostId integer references costing (Id)
);

create index ix_ware_ClassId on ware (ClassId);
create index ix_ware_ListOrder on ware (coalesce(ClassId,''), coalesce(Code,''), Id);

create table warehouse (
  Id integer not null primary key,
  Name varchar(20),
  Mgr varchar(30),
  Tel varchar(50),
  [Note] varchar(50)
);

create table supplier (
  Id integer not null primary key,
  Name varchar(50),
  LookId varchar(20),
  TaxId varchar(30),
  LawMan varchar(20),
  Bank varchar(50),
  BankId varchar(30),
  Linkman varchar(30),
  Tel varchar(50),
  Fax varchar(50),
  Addr varchar(50),
  Zip varchar(6),
  Url varchar(50),
  Email varchar(50),
  [Note] text
);

create table client (
  Id integer not null primary key,
  Name varchar(50),
  LookId varchar(20),
  TaxId varchar(30),
  LawMan varchar(20),
  Bank varchar(50),
  BankId varchar(30),
  Linkman varchar(30),
  Tel varchar(50),
  Fax varchar(50),
  Addr varchar(50),
  Zip varchar(6),
  Url varchar(50),
  Email varchar(50),
  [Note] text
);

create table department (
  Id integer not null primary key,
  Name varchar(50),
  Manager varchar(30),
  Tel varchar(50),
  Fax varchar(50),
  Address varchar(50),
  [Describe] text
);

create table employee (
  Id integer not null primary key,
  Name varchar(30),
  Sex varchar(2),
  Tel varchar(30),
  Addr varchar(50),
  [Note] text
);

create table putintype (
  Id integer not null primary key,
  Name varchar(30),
  Corp boolean default {false},
  Dept boolean default {false}
);

create table takeoutype (
  Id integer not null primary key,
  Name varchar(30),
  Corp boolean default {false},
  Dept boolean default {false}
);

create table putinsign (
  Id integer not null primary key,
  Name varchar(20)
);

create table takeoutsign (
  Id integer not null primary key,
  Name varchar(20)
);

-- Bills. Masters refuse the delete of any master-data row they name; details refuse the delete
-- of their master (a bill's details are deleted first). Stamp changes with every write of a
-- bill, so that a window holding an older state (or a deleted bill whose Id was handed out
-- again) cannot overwrite it.

create table putin (
  Id integer not null primary key,
  Code varchar(20),
  UserCode varchar(30),
  BizDate {date(BizDate)} not null,
  HouseId integer not null references warehouse (Id),
  SignId integer not null references putinsign (Id),
  TypeId integer not null references putintype (Id),
  SupplierId integer references supplier (Id),
  DeptId integer references department (Id),
  HandmanId integer not null references employee (Id),
  BatchNo varchar(30),
  Fund {real},
  Billman varchar(20),
  BillTime {timestamp},
  Checkman varchar(20),
  CheckTime {timestamp},
  [Note] varchar(50),
  Stamp integer not null default 0
);

create index ix_putin_BizDate on putin (BizDate);
create index ix_putin_Code on putin (length(Code), Code);
create index ix_putin_HouseId on putin (HouseId);

create table putindl (
  dlId integer not null primary key,
  MastId integer not null references putin (Id),
  WareId integer not null references ware (Id),
  Qty {real},
  Price {real},
  Fund {real},
  dlNote varchar(50)
);

create index ix_putindl_MastId on putindl (MastId);
create index ix_putindl_WareId on putindl (WareId);

create table takeout (
  Id integer not null primary key,
  Code varchar(20),
  UserCode varchar(30),
  BizDate {date(BizDate)} not null,
  HouseId integer not null references warehouse (Id),
  SignId integer not null references takeoutsign (Id),
  TypeId integer not null references takeoutype (Id),
  ClientId integer references client (Id),
  DeptId integer references department (Id),
  HandmanId integer not null references employee (Id),
  BatchNo varchar(30),
  Fund {real},
  Billman varchar(20),
  BillTime {timestamp},
  Checkman varchar(20),
  CheckTime {timestamp},
  [Note] varchar(50),
  Stamp integer not null default 0
);

create index ix_takeout_BizDate on takeout (BizDate);
create index ix_takeout_Code on takeout (length(Code), Code);
create index ix_takeout_HouseId on takeout (HouseId);

create table takeoutdl (
  dlId integer not null primary key,
  MastId integer not null references takeout (Id),
  WareId integer not null references ware (Id),
  Qty {real},
  Price {real},
  Fund {real},
  dlNote varchar(50),
  Cost {real}
);

create index ix_takeoutdl_MastId on takeoutdl (MastId);
create index ix_takeoutdl_WareId on takeoutdl (WareId);

create table move (
  Id integer not null primary key,
  Code varchar(20),
  UserCode varchar(30),
  BizDate {date(BizDate)} not null,
  InId integer not null references warehouse (Id),
  OutId integer not null references warehouse (Id),
  Fund {real},
  HandmanId integer not null references employee (Id),
  Billman varchar(20),
  BillTime {timestamp},
  Checkman varchar(20),
  CheckTime {timestamp},
  [Note] varchar(50),
  Stamp integer not null default 0
);

create index ix_move_BizDate on move (BizDate);
create index ix_move_Code on move (length(Code), Code);
create index ix_move_InId on move (InId);
create index ix_move_OutId on move (OutId);

create table movedl (
  dlId integer not null primary key,
  MastId integer not null references move (Id),
  WareId integer not null references ware (Id),
  Qty {real},
  Price {real},
  Fund {real},
  dlNote varchar(50)
);

create index ix_movedl_MastId on movedl (MastId);
create index ix_movedl_WareId on movedl (WareId);

create table regulate (
  Id integer not null primary key,
  Code varchar(20),
  UserCode varchar(30),
  BizDate {date(BizDate)} not null,
  HouseId integer not null references warehouse (Id),
  Fund {real},
  HandmanId integer not null references employee (Id),
  Billman varchar(20),
  BillTime {timestamp},
  Checkman varchar(20),
  CheckTime {timestamp},
  [Note] varchar(50),
  Stamp integer not null default 0
);

create index ix_regulate_BizDate on regulate (BizDate);
create index ix_regulate_Code on regulate (length(Code), Code);
create index ix_regulate_HouseId on regulate (HouseId);

create table regulatedl (
  dlId integer not null primary key,
  MastId integer not null references regulate (Id),
  WareId integer not null references ware (Id),
  InQty {real},
  OutQty {real},
  Price {real},
  Fund {real},
  dlNote varchar(50),
  BookQty {real},
  CountQty {real}
);

create index ix_regulatedl_MastId on regulatedl (MastId);
create index ix_regulatedl_WareId on regulatedl (WareId);

-- Carry-forward

create table carry (
  Id integer not null primary key,
  EndDate {date(EndDate)}
);

-- dlId orders the balances within the cut-off date: the numbering never hands out an old number.
create table carrydl (
  dlId {serial},
  MastId integer not null references carry (Id),
  HouseId integer not null references warehouse (Id),
  WareId integer not null references ware (Id),
  Qty {real},
  Price {real},
  Fund {real}
);

create index ix_carrydl_HouseId on carrydl (HouseId);
create index ix_carrydl_WareId on carrydl (WareId);

-- The stock of every ware in every warehouse after all bills and balances, kept in the same
-- transaction as every write of them, so the stock now is one read. No references: a ware or
-- warehouse without movements may go, and a row of zeros for it harms nothing.
create table stockbal (
  HouseId integer not null,
  WareId integer not null,
  Qty {real} not null,
  Fund {real} not null,
  primary key (HouseId, WareId)
);

create index ix_stockbal_WareId on stockbal (WareId);

-- Operators and settings

create table [operator] (
  LoginId varchar(30) not null primary key,
  [Password] varchar(200),
  Name varchar(50),
  Contact varchar(100),
  [Note] varchar(100),
  Rights text,
  Menus text,
  Houses text
);

create table keyvalue (
  KeyId integer not null primary key,
  [Value] varchar(255),
  Vint integer,
  Vstr text,
  Vfloat {real},
  Vbool boolean
);

create table options (
  [Key] integer not null primary key,
  List text
);

create table Company (
  Id integer not null primary key,
  CompanyName varchar(100),
  Manager varchar(50),
  Tel varchar(50),
  Fax varchar(50),
  Address varchar(100),
  Zip varchar(20),
  Profile text,
  UseCount integer,
  Updated boolean default {false}
);

create table report (
  Id integer not null primary key,
  GrpId integer,
  Title varchar(100),
  Fr3File {blob}
);

create table link (
  Id {serial},
  GroupId integer,
  Title varchar(100),
  lpFile varchar(255),
  lpParameters varchar(255),
  [Note] varchar(100)
);

create table syscols (
  F02 integer not null primary key,
  F06 text
);

create table [backup] (
  TypeId integer,
  BackDir varchar(255)
);

-- The version of these tables, one row; upgrades at connection start from it.
create table dbversion (
  Version integer not null
);

-- Who changed what and when: one row per change, written in the change's own transaction.
-- Each row's Hash covers its content and the previous row's Hash, so a row changed, removed
-- or inserted by other means than the program breaks the chain.
create table oplog (
  Id integer not null primary key,
  LogTime {timestamp} not null,
  LoginId varchar(50),
  Program varchar(20),
  Computer varchar(100),
  Action varchar(20),
  ObjKind varchar(20),
  ObjId varchar(40),
  ObjName varchar(200),
  Fields text,
  Hash varchar(64) not null
);
create index ix_oplog_LogTime on oplog (LogTime);
