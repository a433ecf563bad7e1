<?xml version="1.0"?>
<program>
  <procedure pos="1:1">
    <ident text="Swap" pos="1:15"/>
    <parameters pos="1:15">
      <varparams text="var" pos="1:19"/>
      <var pos="1:20">
        <ident text="a" pos="1:21"/>
        <ident text="b" pos="1:24"/>
        <type text="Integer" pos="1:33"/>
      </var>
    </parameters>
    <var pos="2:5">
      <ident text="t" pos="2:6"/>
      <type text="Integer" pos="2:15"/>
    </var>
    <compoundstmt pos="3:1">
      <assignstmt pos="4:3">
        <dsgn pos="4:3">
          <node text="t" pos="4:4"/>
        </dsgn>
        <expr pos="4:8" pos1="4:9">
          <dsgn pos="4:8">
            <node text="a" pos="4:9"/>
          </dsgn>
        </expr>
      </assignstmt>
      <assignstmt pos="4:11">
        <dsgn pos="4:11">
          <node text="a" pos="4:12"/>
        </dsgn>
        <expr pos="4:16" pos1="4:17">
          <dsgn pos="4:16">
            <node text="b" pos="4:17"/>
          </dsgn>
        </expr>
      </assignstmt>
      <assignstmt pos="4:19">
        <dsgn pos="4:19">
          <node text="b" pos="4:20"/>
        </dsgn>
        <expr pos="4:24" pos1="4:25">
          <dsgn pos="4:24">
            <node text="t" pos="4:25"/>
          </dsgn>
        </expr>
      </assignstmt>
    </compoundstmt>
  </procedure>
  <function pos="7:1">
    <name text="Add" pos="7:13"/>
    <parameters pos="7:13">
      <var pos="7:14">
        <ident text="a" pos="7:15"/>
        <type text="Integer" pos="7:24"/>
      </var>
      <var pos="7:26">
        <ident text="b" pos="7:27"/>
        <type text="Integer" pos="7:36"/>
        <init pos="7:39">
          <expr pos="7:39" pos1="7:40">
            <number text="1" pos="7:40"/>
          </expr>
        </init>
      </var>
    </parameters>
    <type text="Integer" pos="7:50"/>
    <compoundstmt pos="8:1">
      <assignstmt pos="9:3">
        <dsgn pos="9:3">
          <node text="Result" pos="9:9"/>
        </dsgn>
        <expr pos="9:13" pos1="9:18">
          <dsgn pos="9:13">
            <node text="a" pos="9:14"/>
          </dsgn>
          <op text="+" pos="9:16"/>
          <dsgn pos="9:17">
            <node text="b" pos="9:18"/>
          </dsgn>
        </expr>
      </assignstmt>
    </compoundstmt>
  </function>
  <procedure pos="12:1">
    <ident text="Log" pos="12:14"/>
    <parameters pos="12:14">
      <var pos="12:15">
        <ident text="Text" pos="12:19"/>
        <type text="String" pos="12:27"/>
        <init pos="12:30">
          <expr pos="12:30" pos1="12:36">
            <string text="'none'" pos="12:36"/>
          </expr>
        </init>
      </var>
      <var pos="12:38">
        <ident text="Level" pos="12:43"/>
        <init pos="12:46">
          <expr pos="12:46" pos1="12:47">
            <number text="2" pos="12:47"/>
          </expr>
        </init>
      </var>
    </parameters>
    <function pos="13:3">
      <name text="Prefix" pos="13:18"/>
      <parameters pos="13:18"/>
      <type text="String" pos="13:26"/>
      <compoundstmt pos="14:3">
        <assignstmt pos="15:5">
          <dsgn pos="15:5">
            <node text="Result" pos="15:11"/>
          </dsgn>
          <expr pos="15:15" pos1="15:19">
            <string text="'&#62; '" pos="15:19"/>
          </expr>
        </assignstmt>
      </compoundstmt>
    </function>
    <compoundstmt pos="17:1">
      <callstmt pos="18:3">
        <dsgn pos="18:3">
          <node text="Print" pos="18:8"/>
          <expr pos="18:9" pos1="18:22">
            <dsgn pos="18:9">
              <node text="Prefix" pos="18:15"/>
            </dsgn>
            <op text="+" pos="18:17"/>
            <dsgn pos="18:18">
              <node text="Text" pos="18:22"/>
            </dsgn>
          </expr>
        </dsgn>
      </callstmt>
    </compoundstmt>
  </procedure>
  <callstmt pos="22:3">
    <dsgn pos="22:3">
      <node text="Swap" pos="22:7"/>
      <expr pos="22:8" pos1="22:9">
        <dsgn pos="22:8">
          <node text="x" pos="22:9"/>
        </dsgn>
      </expr>
      <expr pos="22:11" pos1="22:12">
        <dsgn pos="22:11">
          <node text="y" pos="22:12"/>
        </dsgn>
      </expr>
    </dsgn>
  </callstmt>
  <callstmt pos="23:3">
    <dsgn pos="23:3">
      <node text="Log" pos="23:6"/>
    </dsgn>
  </callstmt>
  <callstmt pos="24:3">
    <dsgn pos="24:3">
      <node text="Log" pos="24:6"/>
      <expr pos="24:7" pos1="24:10">
        <string text="'a'" pos="24:10"/>
      </expr>
      <expr pos="24:12" pos1="24:18">
        <dsgn pos="24:12">
          <node text="Add" pos="24:15"/>
          <expr pos="24:16" pos1="24:17">
            <number text="1" pos="24:17"/>
          </expr>
        </dsgn>
      </expr>
    </dsgn>
  </callstmt>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
