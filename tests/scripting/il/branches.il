<?xml version="1.0"?>
<program>
  <ifstmt pos="2:3">
    <expr pos="2:6" pos1="2:11">
      <dsgn pos="2:6">
        <node text="a" pos="2:7"/>
      </dsgn>
      <op text="&#62;" pos="2:9"/>
      <dsgn pos="2:10">
        <node text="b" pos="2:11"/>
      </dsgn>
    </expr>
    <thenstmt pos="3:5">
      <assignstmt pos="3:5">
        <dsgn pos="3:5">
          <node text="Max" pos="3:8"/>
        </dsgn>
        <expr pos="3:12" pos1="3:13">
          <dsgn pos="3:12">
            <node text="a" pos="3:13"/>
          </dsgn>
        </expr>
      </assignstmt>
    </thenstmt>
    <elsestmt pos="5:5">
      <assignstmt pos="5:5">
        <dsgn pos="5:5">
          <node text="Max" pos="5:8"/>
        </dsgn>
        <expr pos="5:12" pos1="5:13">
          <dsgn pos="5:12">
            <node text="b" pos="5:13"/>
          </dsgn>
        </expr>
      </assignstmt>
    </elsestmt>
  </ifstmt>
  <ifstmt pos="6:3">
    <expr pos="6:6" pos1="6:11">
      <dsgn pos="6:6">
        <node text="Ready" pos="6:11"/>
      </dsgn>
    </expr>
    <thenstmt pos="6:17">
      <callstmt pos="6:17">
        <dsgn pos="6:17">
          <node text="Go" pos="6:19"/>
        </dsgn>
      </callstmt>
    </thenstmt>
  </ifstmt>
  <ifstmt pos="7:3">
    <expr pos="7:6" pos1="7:15">
      <op text="not" pos="7:9"/>
      <dsgn pos="7:10">
        <node text="Ready" pos="7:15"/>
      </dsgn>
    </expr>
    <thenstmt pos="7:21"/>
    <elsestmt pos="7:26">
      <callstmt pos="7:26">
        <dsgn pos="7:26">
          <node text="Wait" pos="7:30"/>
        </dsgn>
      </callstmt>
    </elsestmt>
  </ifstmt>
  <casestmt pos="8:3">
    <expr pos="8:8" pos1="8:11">
      <dsgn pos="8:8">
        <node text="Key" pos="8:11"/>
      </dsgn>
    </expr>
    <caseselector pos="9:5">
      <set pos="9:5">
        <expr pos="9:5" pos1="9:6">
          <number text="1" pos="9:6"/>
        </expr>
      </set>
      <callstmt pos="9:8">
        <dsgn pos="9:8">
          <node text="Beep" pos="9:12"/>
        </dsgn>
      </callstmt>
    </caseselector>
    <caseselector pos="10:5">
      <set pos="10:5">
        <expr pos="10:5" pos1="10:6">
          <number text="2" pos="10:6"/>
        </expr>
        <expr pos="10:8" pos1="10:9">
          <number text="3" pos="10:9"/>
        </expr>
      </set>
      <compoundstmt pos="10:11">
        <callstmt pos="10:17">
          <dsgn pos="10:17">
            <node text="Beep" pos="10:21"/>
          </dsgn>
        </callstmt>
        <callstmt pos="10:23">
          <dsgn pos="10:23">
            <node text="Beep" pos="10:27"/>
          </dsgn>
        </callstmt>
      </compoundstmt>
    </caseselector>
    <caseselector pos="11:5">
      <set pos="11:5">
        <expr pos="11:5" pos1="11:8">
          <string text="'a'" pos="11:8"/>
        </expr>
        <range text=".." pos="11:10"/>
        <expr pos="11:10" pos1="11:13">
          <string text="'z'" pos="11:13"/>
        </expr>
        <expr pos="11:15" pos1="11:18">
          <string text="'A'" pos="11:18"/>
        </expr>
        <range text=".." pos="11:20"/>
        <expr pos="11:20" pos1="11:23">
          <string text="'Z'" pos="11:23"/>
        </expr>
      </set>
      <assignstmt pos="11:25">
        <dsgn pos="11:25">
          <node text="Letter" pos="11:31"/>
        </dsgn>
        <expr pos="11:35" pos1="11:39">
          <dsgn pos="11:35">
            <node text="True" pos="11:39"/>
          </dsgn>
        </expr>
      </assignstmt>
    </caseselector>
    <callstmt pos="13:5">
      <dsgn pos="13:5">
        <node text="Other" pos="13:10"/>
      </dsgn>
    </callstmt>
  </casestmt>
  <casestmt pos="15:3">
    <expr pos="15:8" pos1="15:12">
      <dsgn pos="15:8">
        <node text="Mode" pos="15:12"/>
      </dsgn>
    </expr>
    <caseselector pos="15:16">
      <set pos="15:16">
        <expr pos="15:16" pos1="15:17">
          <number text="0" pos="15:17"/>
        </expr>
      </set>
    </caseselector>
    <caseselector pos="15:21">
      <set pos="15:21">
        <expr pos="15:21" pos1="15:22">
          <number text="1" pos="15:22"/>
        </expr>
      </set>
      <callstmt pos="15:24">
        <dsgn pos="15:24">
          <node text="Stop" pos="15:28"/>
        </dsgn>
      </callstmt>
    </caseselector>
  </casestmt>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
