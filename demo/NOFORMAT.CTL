; NOFORMAT.CTL - a message that holds a line beginning with one of these
; entries (among the lines examined) is left alone. Not case-sensitive.
; A leading @ stands for the kludge byte 0x01. Lines starting with ";" or a
; blank are comments. Up to 500 entries.
@FLAGS NOREPLY
