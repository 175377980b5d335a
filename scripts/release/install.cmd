@echo off
rem Registers the Tavrin sink: x86\Tavrin.ax for 32-bit programs and, on 64-bit
rem Windows, x64\Tavrin.ax for 64-bit programs, each with the regsvr32 of its
rem own bitness. The registration records where the files are, so unpack the
rem package where it is to stay first. Run it as administrator.
rem Usage: install.cmd [/u]   (/u unregisters; uninstall.cmd does that)
rem Exit status: 0 done, 1 a module failed, 2 not run as administrator.
setlocal
set "here=%~dp0"
set "script=install.cmd"
set "verb=register"
set "done=registered"
set "flag="
if /i "%~1"=="/u" (
  set "script=uninstall.cmd"
  set "verb=unregister"
  set "done=unregistered"
  set "flag=/u"
)

rem Administrator rights: fltmc needs them on Windows. Where there is no fltmc
rem at all (Wine, whose users have those rights), net session answers instead.
fltmc >nul 2>&1
if "%errorlevel%"=="0" goto elevated
if not "%errorlevel%"=="9009" goto refuse
net session >nul 2>&1
if "%errorlevel%"=="0" goto elevated
:refuse
echo %script%: administrator rights are needed to %verb% the filter for all users.
echo %script%: right-click a Command Prompt, choose "Run as administrator" and run this again.
exit /b 2

:elevated
set "failed=0"
rem 64-bit Windows has the 32-bit tools in SysWOW64. A 32-bit cmd reaches the
rem 64-bit System32 only as Sysnative.
if not exist "%SystemRoot%\SysWOW64\regsvr32.exe" goto windows32
set "system64=%SystemRoot%\System32"
if defined PROCESSOR_ARCHITEW6432 set "system64=%SystemRoot%\Sysnative"
call :run x86 "%SystemRoot%\SysWOW64\regsvr32.exe" 32-bit
call :run x64 "%system64%\regsvr32.exe" 64-bit
goto finish

:windows32
call :run x86 "%SystemRoot%\System32\regsvr32.exe" 32-bit
echo %script%: skipped x64\Tavrin.ax: this is 32-bit Windows, which runs no 64-bit programs

:finish
if "%failed%"=="0" exit /b 0
echo %script%: something failed; x86\tavrin-check.exe and x64\tavrin-check.exe say what is wrong
exit /b 1

rem :run FOLDER REGSVR32 BITNESS: one module with one regsvr32, and its result.
:run
set "module=%here%%~1\Tavrin.ax"
if exist "%module%" goto present
echo %script%: FAILED to %verb% %~1\Tavrin.ax: "%module%" is missing
set "failed=1"
goto :eof
:present
"%~2" /s %flag% "%module%"
set "code=%errorlevel%"
if "%code%"=="0" goto succeeded
echo %script%: FAILED to %verb% %~1\Tavrin.ax for %~3 programs: %~2 exited with %code%
set "failed=1"
goto :eof
:succeeded
echo %script%: %done% %~1\Tavrin.ax for %~3 programs (%~2)
goto :eof
