{ block comment }
// line comment
begin (* another
 comment *)
  x := 1; // trailing
  y := { inline } 2
end.
