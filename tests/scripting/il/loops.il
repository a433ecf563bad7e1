<?xml version="1.0"?>
<program>
  <whilestmt pos="2:3">
    <expr pos="2:9" pos1="2:15">
      <dsgn pos="2:9">
        <node text="i" pos="2:10"/>
      </dsgn>
      <op text="&#60;" pos="2:12"/>
      <number text="10" pos="2:15"/>
    </expr>
    <compoundstmt pos="3:3">
      <assignstmt pos="4:5">
        <dsgn pos="4:5">
          <node text="i" pos="4:6"/>
        </dsgn>
        <expr pos="4:10" pos1="4:15">
          <dsgn pos="4:10">
            <node text="i" pos="4:11"/>
          </dsgn>
          <op text="+" pos="4:13"/>
          <number text="1" pos="4:15"/>
        </expr>
      </assignstmt>
      <ifstmt pos="5:5">
        <expr pos="5:8" pos1="5:13">
          <dsgn pos="5:8">
            <node text="i" pos="5:9"/>
          </dsgn>
          <op text="=" pos="5:11"/>
          <number text="5" pos="5:13"/>
        </expr>
        <thenstmt pos="5:19">
          <continue text="continue" pos="5:27"/>
        </thenstmt>
      </ifstmt>
      <ifstmt pos="6:5">
        <expr pos="6:8" pos1="6:13">
          <dsgn pos="6:8">
            <node text="i" pos="6:9"/>
          </dsgn>
          <op text="=" pos="6:11"/>
          <number text="8" pos="6:13"/>
        </expr>
        <thenstmt pos="6:19">
          <break text="break" pos="6:24"/>
        </thenstmt>
      </ifstmt>
    </compoundstmt>
  </whilestmt>
  <repeatstmt pos="8:3">
    <callstmt pos="9:5">
      <dsgn pos="9:5">
        <node text="Dec" pos="9:8"/>
        <expr pos="9:9" pos1="9:10">
          <dsgn pos="9:9">
            <node text="n" pos="9:10"/>
          </dsgn>
        </expr>
      </dsgn>
    </callstmt>
    <expr pos="10:9" pos1="10:15">
      <dsgn pos="10:9">
        <node text="n" pos="10:10"/>
      </dsgn>
      <op text="&#60;=" pos="10:13"/>
      <number text="0" pos="10:15"/>
    </expr>
  </repeatstmt>
  <forstmt pos="11:3">
    <ident text="i" pos="11:8"/>
    <expr pos="11:12" pos1="11:13">
      <number text="1" pos="11:13"/>
    </expr>
    <expr pos="11:17" pos1="11:22">
      <dsgn pos="11:17">
        <node text="Count" pos="11:22"/>
      </dsgn>
    </expr>
    <assignstmt pos="11:26">
      <dsgn pos="11:26">
        <node text="Sum" pos="11:29"/>
      </dsgn>
      <expr pos="11:33" pos1="11:40">
        <dsgn pos="11:33">
          <node text="Sum" pos="11:36"/>
        </dsgn>
        <op text="+" pos="11:38"/>
        <dsgn pos="11:39">
          <node text="i" pos="11:40"/>
        </dsgn>
      </expr>
    </assignstmt>
  </forstmt>
  <forstmt pos="12:3">
    <ident text="j" pos="12:8"/>
    <expr pos="12:12" pos1="12:14">
      <number text="10" pos="12:14"/>
    </expr>
    <downto text="downto" pos="12:21"/>
    <expr pos="12:22" pos1="12:23">
      <number text="1" pos="12:23"/>
    </expr>
    <ifstmt pos="13:5">
      <expr pos="13:8" pos1="13:19">
        <dsgn pos="13:8">
          <node text="j" pos="13:9"/>
        </dsgn>
        <op text="mod" pos="13:13"/>
        <number text="2" pos="13:15"/>
        <op text="=" pos="13:17"/>
        <number text="0" pos="13:19"/>
      </expr>
      <thenstmt pos="13:25">
        <exit text="exit" pos="13:29"/>
      </thenstmt>
    </ifstmt>
  </forstmt>
  <whilestmt pos="14:3">
    <expr pos="14:9" pos1="14:14">
      <dsgn pos="14:9">
        <node text="False" pos="14:14"/>
      </dsgn>
    </expr>
  </whilestmt>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
