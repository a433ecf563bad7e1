begin
  a := List.Items[i].Caption;
  b := Grid[1, 2];
  c := Form.Controls[0].Owner.Name;
  d := Calc(1, 2)(3);
  Obj.Method(x, y).Next.Free;
  Matrix[i][j] := Values[i * j]
end.
