begin
  if a > b then
    Max := a
  else
    Max := b;
  if Ready then Go;
  if not Ready then else Wait;
  case Key of
    1: Beep;
    2, 3: begin Beep; Beep end;
    'a'..'z', 'A'..'Z': Letter := True;
  else
    Other
  end;
  case Mode of 0: ; 1: Stop end
end.
