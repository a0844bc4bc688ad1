; REMOVE.CTL - lines beginning with one of these entries (among the lines
; examined) are cut out when a message is formatted. Not case-sensitive.
; A leading @ stands for the kludge byte 0x01. Up to 500 entries.
@VIA
@TID:
