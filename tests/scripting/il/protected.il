<?xml version="1.0"?>
<program>
  <trystmt pos="2:3">
    <callstmt pos="3:5">
      <dsgn pos="3:5">
        <node text="Open" pos="3:9"/>
      </dsgn>
    </callstmt>
    <callstmt pos="4:5">
      <dsgn pos="4:5">
        <node text="Read" pos="4:9"/>
      </dsgn>
    </callstmt>
    <exceptstmt pos="5:3">
      <callstmt pos="6:5">
        <dsgn pos="6:5">
          <node text="Log" pos="6:8"/>
          <expr pos="6:9" pos1="6:17">
            <string text="'failed'" pos="6:17"/>
          </expr>
        </dsgn>
      </callstmt>
      <exit text="exit" pos="7:9"/>
    </exceptstmt>
  </trystmt>
  <trystmt pos="9:3">
    <assignstmt pos="10:5">
      <dsgn pos="10:5">
        <node text="List" pos="10:9"/>
      </dsgn>
      <expr pos="10:13" pos1="10:28">
        <new pos="10:13">
          <dsgn pos="10:17">
            <node text="TStringList" pos="10:28"/>
          </dsgn>
        </new>
      </expr>
    </assignstmt>
    <finallystmt pos="11:3">
      <delete pos="12:5">
        <dsgn pos="12:12">
          <node text="List" pos="12:16"/>
        </dsgn>
      </delete>
    </finallystmt>
  </trystmt>
  <with pos="14:3">
    <dsgn pos="14:8">
      <node text="Form" pos="14:12"/>
    </dsgn>
    <dsgn pos="14:14">
      <node text="Form" pos="14:18"/>
      <node text="Panel" pos="14:24"/>
    </dsgn>
    <assignstmt pos="15:5">
      <dsgn pos="15:5">
        <node text="Caption" pos="15:12"/>
      </dsgn>
      <expr pos="15:16" pos1="15:19">
        <string text="'x'" pos="15:19"/>
      </expr>
    </assignstmt>
  </with>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
