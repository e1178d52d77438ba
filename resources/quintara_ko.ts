<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en">
<context>
    <name>Quintara</name>
    <message>
        <source>Quintara</source>
        <translation>퀸타라</translation>
    </message>
</context>
</TS>
