program Decls;
uses 'Helpers.pas';
const
  Max = 10;
  Title = 'Sum';
var
  i, j: Integer;
  Total: Float = 0.5;
  Names: array[1..5] of Str;
  Grid: array[3, 0..2] of Int;
  Any: array of Variant;
begin
end.
