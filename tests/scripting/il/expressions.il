<?xml version="1.0"?>
<program>
  <assignstmt pos="2:3">
    <dsgn pos="2:3">
      <node text="a" pos="2:4"/>
    </dsgn>
    <expr pos="2:8" pos1="2:37">
      <number text="1" pos="2:9"/>
      <op text="+" pos="2:11"/>
      <number text="2" pos="2:13"/>
      <op text="*" pos="2:15"/>
      <number text="3" pos="2:17"/>
      <op text="-" pos="2:19"/>
      <number text="4" pos="2:21"/>
      <op text="/" pos="2:23"/>
      <number text="5" pos="2:25"/>
      <op text="div" pos="2:29"/>
      <number text="6" pos="2:31"/>
      <op text="mod" pos="2:35"/>
      <number text="7" pos="2:37"/>
    </expr>
  </assignstmt>
  <assignstmt pos="3:3">
    <dsgn pos="3:3">
      <node text="b" pos="3:4"/>
    </dsgn>
    <expr pos="3:8" pos1="3:27">
      <op text="(" pos="3:9"/>
      <number text="1" pos="3:10"/>
      <op text="+" pos="3:12"/>
      <number text="2" pos="3:14"/>
      <op text=")" pos="3:15"/>
      <op text="*" pos="3:17"/>
      <op text="unminus" pos="3:19"/>
      <op text="(" pos="3:20"/>
      <number text="3" pos="3:21"/>
      <op text="-" pos="3:23"/>
      <number text="4" pos="3:26"/>
      <op text=")" pos="3:27"/>
    </expr>
  </assignstmt>
  <assignstmt pos="4:3">
    <dsgn pos="4:3">
      <node text="c" pos="4:4"/>
    </dsgn>
    <expr pos="4:8" pos1="4:56">
      <op text="(" pos="4:9"/>
      <dsgn pos="4:9">
        <node text="a" pos="4:10"/>
      </dsgn>
      <op text="&#60;" pos="4:12"/>
      <dsgn pos="4:13">
        <node text="b" pos="4:14"/>
      </dsgn>
      <op text=")" pos="4:15"/>
      <op text="or" pos="4:18"/>
      <op text="(" pos="4:20"/>
      <dsgn pos="4:20">
        <node text="a" pos="4:21"/>
      </dsgn>
      <op text="&#62;" pos="4:23"/>
      <dsgn pos="4:24">
        <node text="b" pos="4:25"/>
      </dsgn>
      <op text=")" pos="4:26"/>
      <op text="and" pos="4:30"/>
      <op text="not" pos="4:34"/>
      <op text="(" pos="4:36"/>
      <dsgn pos="4:36">
        <node text="a" pos="4:37"/>
      </dsgn>
      <op text="&#60;=" pos="4:40"/>
      <dsgn pos="4:41">
        <node text="b" pos="4:42"/>
      </dsgn>
      <op text=")" pos="4:43"/>
      <op text="xor" pos="4:47"/>
      <op text="(" pos="4:49"/>
      <dsgn pos="4:49">
        <node text="a" pos="4:50"/>
      </dsgn>
      <op text="&#62;=" pos="4:53"/>
      <dsgn pos="4:54">
        <node text="b" pos="4:55"/>
      </dsgn>
      <op text=")" pos="4:56"/>
    </expr>
  </assignstmt>
  <assignstmt pos="5:3">
    <dsgn pos="5:3">
      <node text="d" pos="5:4"/>
    </dsgn>
    <expr pos="5:8" pos1="5:27">
      <op text="(" pos="5:9"/>
      <dsgn pos="5:9">
        <node text="a" pos="5:10"/>
      </dsgn>
      <op text="=" pos="5:12"/>
      <dsgn pos="5:13">
        <node text="b" pos="5:14"/>
      </dsgn>
      <op text=")" pos="5:15"/>
      <op text="or" pos="5:18"/>
      <op text="(" pos="5:20"/>
      <dsgn pos="5:20">
        <node text="a" pos="5:21"/>
      </dsgn>
      <op text="&#60;&#62;" pos="5:24"/>
      <dsgn pos="5:25">
        <node text="b" pos="5:26"/>
      </dsgn>
      <op text=")" pos="5:27"/>
    </expr>
  </assignstmt>
  <assignstmt pos="6:3">
    <dsgn pos="6:3">
      <node text="e" pos="6:4"/>
    </dsgn>
    <expr pos="6:8" pos1="6:21">
      <number text="1" pos="6:9"/>
      <op text="shl" pos="6:13"/>
      <number text="2" pos="6:15"/>
      <op text="shr" pos="6:19"/>
      <number text="1" pos="6:21"/>
    </expr>
  </assignstmt>
  <assignstmt pos="7:3">
    <dsgn pos="7:3">
      <node text="f" pos="7:4"/>
    </dsgn>
    <expr pos="7:8" pos1="7:25">
      <dsgn pos="7:8">
        <node text="a" pos="7:9"/>
      </dsgn>
      <op text="in" pos="7:12"/>
      <set pos="7:13">
        <expr pos="7:14" pos1="7:15">
          <number text="1" pos="7:15"/>
        </expr>
        <expr pos="7:17" pos1="7:18">
          <number text="3" pos="7:18"/>
        </expr>
        <range text=".." pos="7:20"/>
        <expr pos="7:20" pos1="7:21">
          <number text="5" pos="7:21"/>
        </expr>
        <expr pos="7:23" pos1="7:24">
          <dsgn pos="7:23">
            <node text="b" pos="7:24"/>
          </dsgn>
        </expr>
      </set>
    </expr>
  </assignstmt>
  <assignstmt pos="8:3">
    <dsgn pos="8:3">
      <node text="g" pos="8:4"/>
    </dsgn>
    <expr pos="8:8" pos1="8:25">
      <dsgn pos="8:8">
        <node text="Sender" pos="8:14"/>
      </dsgn>
      <op text="is" pos="8:17"/>
      <dsgn pos="8:18">
        <node text="TButton" pos="8:25"/>
      </dsgn>
    </expr>
  </assignstmt>
  <assignstmt pos="9:3">
    <dsgn pos="9:3">
      <node text="h" pos="9:4"/>
    </dsgn>
    <expr pos="9:8" pos1="9:26">
      <number text="$FF" pos="9:11"/>
      <op text="+" pos="9:13"/>
      <number text="1.5e3" pos="9:19"/>
      <op text="+" pos="9:21"/>
      <number text="0.25" pos="9:26"/>
    </expr>
  </assignstmt>
  <types>
    <Int type="Integer"/>
    <Float type="Double"/>
    <Str type="String"/>
    <Bool type="Boolean"/>
  </types>
</program>
