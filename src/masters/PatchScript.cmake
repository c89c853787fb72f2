# Writes a script as a patch script file: a data packet whose field Data holds the script's UTF-8
# bytes as hexadecimal digits, two per byte. The bytes are not enciphered (the patch scrambler's
# start key, multiplier and addend are 0): no key is built into the program, and what guards a
# patch is the signature of its archive, not the form of its scripts.
#   cmake -DSRC=<script.sql> -DDST=<file.sql2> -P PatchScript.cmake
file(READ "${SRC}" hex HEX)
string(TOUPPER "${hex}" hex)
get_filename_component(folder "${DST}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${DST}.tmp"
  "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
  "<FIELD attrname=\"Data\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/></FIELDS><PARAMS/></METADATA>"
  "<ROWDATA><ROW Data=\"${hex}\"/></ROWDATA></DATAPACKET>")
file(RENAME "${DST}.tmp" "${DST}")
