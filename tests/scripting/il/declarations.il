<?xml version="1.0"?>
<program>
  <uses unit="Helpers.pas">
    <program>
      <const pos="1:7">
        <ident text="Greeting" pos="1:15"/>
        <expr pos="1:18" pos1="1:22">
          <string text="'hi'" pos="1:22"/>
        </expr>
      </const>
      <types>
        <Int type="Integer"/>
        <Float type="Double"/>
        <Str type="String"/>
        <Bool type="Boolean"/>
      </types>
    </program>
  </uses>
  <const pos="4:3">
    <ident text="Max" pos="4:6"/>
    <expr pos="4:9" pos1="4:11">
      <number text="10" pos="4:11"/>
    </expr>
  </const>
  <const pos="5:3">
    <ident text="Title" pos="5:8"/>
    <expr pos="5:11" pos1="5:16">
      <string text="'Sum'" pos="5:16"/>
    </expr>
  </const>
  <var pos="7:3">
    <ident text="i" pos="7:4"/>
    <ident text="j" pos="7:7"/>
    <type text="Integer" pos="7:16"/>
  </var>
  <var pos="8:3">
    <ident text="Total" pos="8:8"/>
    <type text="Float" pos="8:15"/>
    <init pos="8:18">
      <expr pos="8:18" pos1="8:21">
        <number text="0.5" pos="8:21"/>
      </expr>
    </init>
  </var>
  <var pos="9:3">
    <ident text="Names" pos="9:8"/>
    <array pos="9:15">
      <dim pos="9:16">
        <expr pos="9:16" pos1="9:17">
          <number text="1" pos="9:17"/>
        </expr>
        <expr pos="9:19" pos1="9:20">
          <number text="5" pos="9:20"/>
        </expr>
      </dim>
    </array>
    <type text="Str" pos="9:28"/>
  </var>
  <var pos="10:3">
    <ident text="Grid" pos="10:7"/>
    <array pos="10:14">
      <dim pos="10:15">
        <expr pos="10:15" pos1="10:16">
          <number text="3" pos="10:16"/>
        </expr>
      </dim>
      <dim pos="10:18">
        <expr pos="10:18" pos1="10:19">
          <number text="0" pos="10:19"/>
        </expr>
        <expr pos="10:21" pos1="10:22">
          <number text="2" pos="10:22"/>
        </expr>
      </dim>
    </array>
    <type text="Int" pos="10:30"/>
  </var>
  <var pos="11:3">
    <ident text="Any" pos="11:6"/>
    <array pos="11:14"/>
    <type text="Variant" pos="11:24"/>
  </var>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
