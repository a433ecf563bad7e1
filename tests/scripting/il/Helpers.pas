const Greeting = 'hi';
begin
end.
