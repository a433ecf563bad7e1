<?xml version="1.0"?>
<program>
  <assignstmt pos="2:3">
    <dsgn pos="2:3">
      <node text="x" pos="2:4"/>
    </dsgn>
    <expr pos="2:8" pos1="2:9">
      <number text="1" pos="2:9"/>
    </expr>
  </assignstmt>
  <assignstmt pos="3:3">
    <dsgn pos="3:3">
      <node text="x" pos="3:4"/>
    </dsgn>
    <modificator text="+=" pos="3:7"/>
    <expr pos="3:8" pos1="3:9">
      <number text="2" pos="3:9"/>
    </expr>
  </assignstmt>
  <assignstmt pos="3:11">
    <dsgn pos="3:11">
      <node text="x" pos="3:12"/>
    </dsgn>
    <modificator text="-=" pos="3:15"/>
    <expr pos="3:16" pos1="3:17">
      <number text="3" pos="3:17"/>
    </expr>
  </assignstmt>
  <assignstmt pos="3:19">
    <dsgn pos="3:19">
      <node text="x" pos="3:20"/>
    </dsgn>
    <modificator text="*=" pos="3:23"/>
    <expr pos="3:24" pos1="3:25">
      <number text="4" pos="3:25"/>
    </expr>
  </assignstmt>
  <assignstmt pos="3:27">
    <dsgn pos="3:27">
      <node text="x" pos="3:28"/>
    </dsgn>
    <modificator text="/=" pos="3:31"/>
    <expr pos="3:32" pos1="3:33">
      <number text="5" pos="3:33"/>
    </expr>
  </assignstmt>
  <callstmt pos="4:3">
    <dsgn pos="4:3">
      <node text="Counter" pos="4:10"/>
    </dsgn>
    <modificator text="+" pos="4:12"/>
  </callstmt>
  <callstmt pos="5:3">
    <dsgn pos="5:3">
      <node text="Counter" pos="5:10"/>
    </dsgn>
    <modificator text="-" pos="5:12"/>
  </callstmt>
  <callstmt pos="6:3">
    <dsgn pos="6:3">
      <node text="Run" pos="6:6"/>
    </dsgn>
  </callstmt>
  <callstmt pos="7:3">
    <dsgn pos="7:3">
      <node text="Form" pos="7:7"/>
      <node text="Show" pos="7:12"/>
    </dsgn>
  </callstmt>
  <assignstmt pos="8:3">
    <dsgn pos="8:3">
      <node text="p" pos="8:4"/>
    </dsgn>
    <expr pos="8:8" pos1="8:17">
      <dsgn pos="8:8">
        <addr text="@" pos="8:9"/>
        <node text="Callback" pos="8:17"/>
      </dsgn>
    </expr>
  </assignstmt>
  <assignstmt pos="9:3">
    <dsgn pos="9:3">
      <node text="o" pos="9:4"/>
    </dsgn>
    <expr pos="9:8" pos1="9:23">
      <new pos="9:8">
        <dsgn pos="9:12">
          <node text="TStringList" pos="9:23"/>
        </dsgn>
      </new>
    </expr>
  </assignstmt>
  <delete pos="10:3">
    <dsgn pos="10:10">
      <node text="o" pos="10:11"/>
    </dsgn>
  </delete>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
