begin
  s := 'It''s';
  t := 'line'#13#10'next'#$41;
  u := '<tag attr="v"> & more';
  v := [];
  w := ['a'..'c'];
  x := ''
end.
