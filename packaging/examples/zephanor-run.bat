@echo off
rem zephanor-run.bat: format new netmail, then let the gateway answer it.
rem
rem Copy it beside zephanor.exe (here C:\FIDO\ZEPHANOR), set the two folders
rem below (inside the quotes, which keep a folder with "&" or "(x86)" in its
rem name whole), and start it from the mailer's event after netmail came in,
rem or from the Task Scheduler (cmd.exe /c C:\FIDO\ZEPHANOR\zephanor-run.bat).
rem
rem Layout: QORMDIR holds the gateway's QORM.CFG and the control files. The
rem main folder ZEPHANOR holds zephanor.exe, the semaphore file zephanor.sem
rem while a run works, and the log zephanor.log unless QORM.CFG names a
rem LOGFILEPATH. The screen transcript is appended to zephanor.out there.
rem
rem The batch file ends with zephanor's exit code, %ERRORLEVEL% for its caller:
rem 0 nothing formatted, 1 messages formatted (both success), 2 halted on an
rem error, 3 semaphore found.

setlocal
set "ZEPHANOR=C:\FIDO\ZEPHANOR"
set "QORMDIR=C:\FIDO\QORM"
rem The gateway's reply run, called after a run that formatted messages (exit
rem code 1) when it is there; set your gateway's batch file here.
set "GATEWAY_REPLY=C:\QORM\REPLY.BAT"

rem Every folder is printed in quotes: unquoted, cmd.exe would run what follows
rem an "&" in its name as a command of its own.

rem The folder is tested before the change to it: a failed "cd" sets no exit
rem code that every cmd.exe (and wine's) reports alike.
if not exist "%QORMDIR%\QORM.CFG" goto noconfig
cd /d "%QORMDIR%"

"%ZEPHANOR%\zephanor.exe" <NUL >>"%ZEPHANOR%\zephanor.out"
set STATUS=%ERRORLEVEL%

if %STATUS%==0 goto end
if %STATUS%==1 goto formatted
if %STATUS%==2 echo zephanor-run: zephanor halted with exit code 2: see "%ZEPHANOR%\zephanor.log" 1>&2
if %STATUS%==3 echo zephanor-run: "%ZEPHANOR%\zephanor.sem" exists: another copy is running, or a killed run left it 1>&2
if %STATUS% GTR 3 echo zephanor-run: zephanor ended with exit code %STATUS% 1>&2
goto end

:formatted
if exist "%GATEWAY_REPLY%" call "%GATEWAY_REPLY%"
goto end

:noconfig
echo zephanor-run: "%QORMDIR%\QORM.CFG" not found: set QORMDIR in this file 1>&2
set STATUS=2

:end
exit /b %STATUS%
