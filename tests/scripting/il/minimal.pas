begin
end.
