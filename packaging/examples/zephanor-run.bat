@echo off
rem zephanor-run.bat: format new netmail, then let the gateway answer it.
rem
rem Copy it beside zephanor.exe (here C:\FIDO\ZEPHANOR), adjust the paths, and
rem start it from the mailer's event or the Task Scheduler
rem (cmd.exe /c C:\FIDO\ZEPHANOR\zephanor-run.bat).
rem
rem Layout: C:\FIDO\QORM holds the gateway's QORM.CFG and the control files.
rem The main directory C:\FIDO\ZEPHANOR holds the semaphore file zephanor.sem
rem while a run works, and the log zephanor.log unless QORM.CFG names a
rem LOGFILEPATH. The screen transcript is appended to zephanor.out there.
rem
rem The batch file ends with zephanor's exit code: 0 nothing formatted,
rem 1 messages formatted (both success), 2 halted on an error, 3 semaphore found.

setlocal
set ZEPHANOR=C:\FIDO\ZEPHANOR
cd /d C:\FIDO\QORM || exit /b 2

"%ZEPHANOR%\zephanor.exe" <NUL >>"%ZEPHANOR%\zephanor.out"
set STATUS=%ERRORLEVEL%

if %STATUS%==0 goto end
if %STATUS%==1 goto formatted
if %STATUS%==2 echo zephanor-run: zephanor halted with exit code 2: see %ZEPHANOR%\zephanor.log 1>&2
if %STATUS%==3 echo zephanor-run: %ZEPHANOR%\zephanor.sem exists: another copy is running, or a killed run left it 1>&2
if %STATUS% GTR 3 echo zephanor-run: zephanor ended with exit code %STATUS% 1>&2
goto end

:formatted
rem Replace with your gateway's reply run.
if exist C:\QORM\REPLY.BAT call C:\QORM\REPLY.BAT

:end
exit /b %STATUS%
