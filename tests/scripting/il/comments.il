<?xml version="1.0"?>
<program>
  <assignstmt pos="5:3">
    <dsgn pos="5:3">
      <node text="x" pos="5:4"/>
    </dsgn>
    <expr pos="5:8" pos1="5:9">
      <number text="1" pos="5:9"/>
    </expr>
  </assignstmt>
  <assignstmt pos="6:3">
    <dsgn pos="6:3">
      <node text="y" pos="6:4"/>
    </dsgn>
    <expr pos="6:19" pos1="6:20">
      <number text="2" pos="6:20"/>
    </expr>
  </assignstmt>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
