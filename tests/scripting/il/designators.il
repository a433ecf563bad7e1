<?xml version="1.0"?>
<program>
  <assignstmt pos="2:3">
    <dsgn pos="2:3">
      <node text="a" pos="2:4"/>
    </dsgn>
    <expr pos="2:8" pos1="2:29">
      <dsgn pos="2:8">
        <node text="List" pos="2:12"/>
        <node text="Items" pos="2:18"/>
        <node text="[" pos="2:19"/>
        <expr pos="2:19" pos1="2:20">
          <dsgn pos="2:19">
            <node text="i" pos="2:20"/>
          </dsgn>
        </expr>
        <node text="Caption" pos="2:29"/>
      </dsgn>
    </expr>
  </assignstmt>
  <assignstmt pos="3:3">
    <dsgn pos="3:3">
      <node text="b" pos="3:4"/>
    </dsgn>
    <expr pos="3:8" pos1="3:18">
      <dsgn pos="3:8">
        <node text="Grid" pos="3:12"/>
        <node text="[" pos="3:13"/>
        <expr pos="3:13" pos1="3:14">
          <number text="1" pos="3:14"/>
        </expr>
        <expr pos="3:16" pos1="3:17">
          <number text="2" pos="3:17"/>
        </expr>
      </dsgn>
    </expr>
  </assignstmt>
  <assignstmt pos="4:3">
    <dsgn pos="4:3">
      <node text="c" pos="4:4"/>
    </dsgn>
    <expr pos="4:8" pos1="4:35">
      <dsgn pos="4:8">
        <node text="Form" pos="4:12"/>
        <node text="Controls" pos="4:21"/>
        <node text="[" pos="4:22"/>
        <expr pos="4:22" pos1="4:23">
          <number text="0" pos="4:23"/>
        </expr>
        <node text="Owner" pos="4:30"/>
        <node text="Name" pos="4:35"/>
      </dsgn>
    </expr>
  </assignstmt>
  <assignstmt pos="5:3">
    <dsgn pos="5:3">
      <node text="d" pos="5:4"/>
    </dsgn>
    <expr pos="5:8" pos1="5:21">
      <dsgn pos="5:8">
        <node text="Calc" pos="5:12"/>
        <expr pos="5:13" pos1="5:14">
          <number text="1" pos="5:14"/>
        </expr>
        <expr pos="5:16" pos1="5:17">
          <number text="2" pos="5:17"/>
        </expr>
        <expr pos="5:19" pos1="5:20">
          <number text="3" pos="5:20"/>
        </expr>
      </dsgn>
    </expr>
  </assignstmt>
  <callstmt pos="6:3">
    <dsgn pos="6:3">
      <node text="Obj" pos="6:6"/>
      <node text="Method" pos="6:13"/>
      <expr pos="6:14" pos1="6:15">
        <dsgn pos="6:14">
          <node text="x" pos="6:15"/>
        </dsgn>
      </expr>
      <expr pos="6:17" pos1="6:18">
        <dsgn pos="6:17">
          <node text="y" pos="6:18"/>
        </dsgn>
      </expr>
      <node text="Next" pos="6:24"/>
      <node text="Free" pos="6:29"/>
    </dsgn>
  </callstmt>
  <assignstmt pos="7:3">
    <dsgn pos="7:3">
      <node text="Matrix" pos="7:9"/>
      <node text="[" pos="7:10"/>
      <expr pos="7:10" pos1="7:11">
        <dsgn pos="7:10">
          <node text="i" pos="7:11"/>
        </dsgn>
      </expr>
      <node text="[" pos="7:13"/>
      <expr pos="7:13" pos1="7:14">
        <dsgn pos="7:13">
          <node text="j" pos="7:14"/>
        </dsgn>
      </expr>
    </dsgn>
    <expr pos="7:19" pos1="7:32">
      <dsgn pos="7:19">
        <node text="Values" pos="7:25"/>
        <node text="[" pos="7:26"/>
        <expr pos="7:26" pos1="7:31">
          <dsgn pos="7:26">
            <node text="i" pos="7:27"/>
          </dsgn>
          <op text="*" pos="7:29"/>
          <dsgn pos="7:30">
            <node text="j" pos="7:31"/>
          </dsgn>
        </expr>
      </dsgn>
    </expr>
  </assignstmt>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
