begin
  while i < 10 do
  begin
    i := i + 1;
    if i = 5 then continue;
    if i = 8 then break
  end;
  repeat
    Dec(n)
  until n <= 0;
  for i := 1 to Count do Sum := Sum + i;
  for j := 10 downto 1 do
    if j mod 2 = 0 then exit;
  while False do
end.
