#!/usr/bin/env python3
"""Writes the small seed corpus of the reader fuzz targets into corpus/. The .xls seed is the
test fixture tests/core/masterdata/data/sample.xls (copied by hand)."""
import os
import zipfile

here = os.path.dirname(os.path.abspath(__file__))

PARTS = {
    "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>',
    "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    "xl/workbook.xml": '<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="0"/><sheets><sheet name="货品" sheetId="1" r:id="rId1"/><sheet name="Sheet2" sheetId="2" r:id="rId2"/></sheets></workbook>',
    "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet2.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
    "xl/sharedStrings.xml": '<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="4" uniqueCount="4"><si><t>品名</t></si><si><t>入库价</t></si><si><r><t>螺</t></r><r><t xml:space="preserve">丝 _x000D_</t></r><rPh><t>luo</t></rPh></si><si><t>日期</t></si></sst>',
    "xl/styles.xml": '<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts><cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs></styleSheet>',
    "xl/worksheets/sheet1.xml": '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:D3"/><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>3</v></c><c r="D1" t="inlineStr"><is><t>有效</t></is></c></row><row r="2"><c r="A2" t="s"><v>2</v></c><c r="B2"><v>1234.5</v></c><c r="C2" s="1"><v>39479</v></c><c r="D2" t="b"><v>1</v></c></row><row r="4"><c t="str"><f>A2</f><v>x</v></c><c/><c s="2"><v>39479.5</v></c><c t="e"><v>#N/A</v></c></row></sheetData><mergeCells count="1"><mergeCell ref="B2:B4"/></mergeCells></worksheet>',
    "xl/worksheets/sheet2.xml": '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row><c t="inlineStr"><is><t>名称</t></is></c></row><row><c t="d"><v>2008-02-01T00:00:00</v></c></row></sheetData></worksheet>',
}

CSVS = {
    "utf8.csv": "品名,规格,备注\r\n螺丝,M3,\"a,\"\"b\"\"\nc\"\r\n".encode("utf-8"),
    "bom_semicolon.csv": b"\xef\xbb\xbf" + "品名;规格\n螺丝;M3\n".encode("utf-8"),
    "gbk_tab.csv": "品名\t规格\n螺丝\t\"M3\"\n".encode("gbk"),
}

with zipfile.ZipFile(os.path.join(here, "corpus/xlsx/sample.xlsx"), "w", zipfile.ZIP_STORED) as z:
    for name, text in PARTS.items():
        z.writestr(name, text.encode("utf-8"))
with zipfile.ZipFile(os.path.join(here, "corpus/xlsx/deflated.xlsx"), "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in PARTS.items():
        z.writestr(name, text.encode("utf-8"))
for name, data in CSVS.items():
    with open(os.path.join(here, "corpus/csv", name), "wb") as f:
        f.write(data)
