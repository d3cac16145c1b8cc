# Writes IN to OUT with every line ended by CR LF, as the string tables ship: their reader splits
# lines at CR LF only.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
