-- One line to the shell's log when the engine classes are there, else to standard output
-- (flushed: it may be a pipe).
return function(text)
  if Debug and Debug.Log then
    Debug.Log(text)
  else
    print(text)
    io.stdout:flush()
  end
end
