begin
  try
    Open;
    Read
  except
    Log('failed');
    exit
  end;
  try
    List := new TStringList
  finally
    delete List
  end;
  with Form, Form.Panel do
    Caption := 'x'
end.
