<?xml version="1.0"?>
<program>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
