begin
  a := 1 + 2 * 3 - 4 / 5 div 6 mod 7;
  b := (1 + 2) * -(3 - +4);
  c := (a < b) or (a > b) and not (a <= b) xor (a >= b);
  d := (a = b) or (a <> b);
  e := 1 shl 2 shr 1;
  f := a in [1, 3..5, b] ;
  g := Sender is TButton;
  h := $FF + 1.5e3 + 0.25
end.
