# Reads `rtctl cat` output of any number of components and prints one line
# per connection counter: "FROM>TO KEY VALUE", e.g.
#   Octograb0:MultiCaptureDataOut>SkyplanComposer0:MultiCaptureDataIn written 1200
# The ends come from the connection's name as rtctl connect gives it
# ("A:P_B:Q"), which stays readable when a peer does not answer and rtctl
# cannot ask it for its port's name; other names fall back to the port names.
/^  Connection: / {
  link = ""
  name = $2
  if (split(name, part, ":") == 3 && index(part[2], "_") > 0)
    link = part[1] ":" substr(part[2], 1, index(part[2], "_") - 1) ">" substr(part[2], index(part[2], "_") + 1) ":" part[3]
  else if ($(NF - 1) !~ /^\(/ && $NF !~ /^\(/)
    link = $(NF - 1) ">" $NF
  next
}
/^Port: / { link = "" }
link != "" && /^    status\.[a-z]+: [0-9]+$/ {
  key = $1
  sub(/^status\./, "", key)
  sub(/:$/, "", key)
  print link, key, $2
}
