<?xml version="1.0"?>
<program>
  <assignstmt pos="2:3">
    <dsgn pos="2:3">
      <node text="s" pos="2:4"/>
    </dsgn>
    <expr pos="2:8" pos1="2:15">
      <string text="'It's'" pos="2:15"/>
    </expr>
  </assignstmt>
  <assignstmt pos="3:3">
    <dsgn pos="3:3">
      <node text="t" pos="3:4"/>
    </dsgn>
    <expr pos="3:8" pos1="3:30">
      <string text="'line&#13;&#10;nextA'" pos="3:30"/>
    </expr>
  </assignstmt>
  <assignstmt pos="4:3">
    <dsgn pos="4:3">
      <node text="u" pos="4:4"/>
    </dsgn>
    <expr pos="4:8" pos1="4:31">
      <string text="'&#60;tag attr=&#34;v&#34;&#62; &#38; more'" pos="4:31"/>
    </expr>
  </assignstmt>
  <assignstmt pos="5:3">
    <dsgn pos="5:3">
      <node text="v" pos="5:4"/>
    </dsgn>
    <expr pos="5:8" pos1="5:10">
      <set pos="5:8"/>
    </expr>
  </assignstmt>
  <assignstmt pos="6:3">
    <dsgn pos="6:3">
      <node text="w" pos="6:4"/>
    </dsgn>
    <expr pos="6:8" pos1="6:18">
      <set pos="6:8">
        <expr pos="6:9" pos1="6:12">
          <string text="'a'" pos="6:12"/>
        </expr>
        <range text=".." pos="6:14"/>
        <expr pos="6:14" pos1="6:17">
          <string text="'c'" pos="6:17"/>
        </expr>
      </set>
    </expr>
  </assignstmt>
  <assignstmt pos="7:3">
    <dsgn pos="7:3">
      <node text="x" pos="7:4"/>
    </dsgn>
    <expr pos="7:8" pos1="7:10">
      <string text="''" pos="7:10"/>
    </expr>
  </assignstmt>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
