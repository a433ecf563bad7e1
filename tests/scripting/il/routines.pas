procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t
end;

function Add(a: Integer; b: Integer = 1): Integer;
begin
  Result := a + b;
end;

procedure Log(Text: String = 'none'; Level = 2);
  function Prefix: String;
  begin
    Result := '> '
  end;
begin
  Print(Prefix + Text)
end;

begin
  Swap(x, y);
  Log;
  Log('a', Add(1))
end.
