begin
  x := 1;
  x += 2; x -= 3; x *= 4; x /= 5;
  Counter++;
  Counter--;
  Run;
  Form.Show();
  p := @Callback;
  o := new TStringList;
  delete o;
  ;
end.
