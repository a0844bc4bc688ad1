// a folder that is no library
