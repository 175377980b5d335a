@echo off
rem Registers the Tavrin sink: x86\Tavrin.ax for 32-bit programs and, on 64-bit
rem Windows, x64\Tavrin.ax for 64-bit programs, each with the regsvr32 of its
rem own bitness. The registration records where the files are, so unpack the
rem package where it is to stay first. Run it as administrator.
rem Usage: install.cmd [/u] [/quiet]   (/u unregisters, as uninstall.cmd does;
rem /quiet, for scripts: no pause at the end when started outside a console)
rem Exit status: 0 done, 1 a module failed, 2 not run as administrator,
rem 3 an unknown option, or a Windows whose bitness it cannot tell, 4 its
rem own folder out of reach (a network drive that is not mapped for it).
setlocal
set "here=%~dp0"
set "script=install.cmd"
set "verb=register"
set "done=registered"
set "flag="
set "quiet="
set "status=0"

rem Started by a double-click (or "Run as administrator" from the menu), cmd
rem runs the script with /c, and its window closes as soon as it ends; from a
rem console, cmd was started without it. The quotes go first, so that the
rem comparison stays one quoted word; a cmd without %cmdcmdline% (Wine's)
rem leaves a quote of the substitution behind, which the second pass takes.
set "window=console"
set "line=%cmdcmdline:"=%"
set "line=%line:"=%"
if /i not "%line: /c =%"=="%line%" set "window=own"

:options
if "%~1"=="" goto parsed
if /i "%~1"=="/quiet" (
  set "quiet=1"
  shift
  goto options
)
if /i not "%~1"=="/u" goto unknown
set "script=uninstall.cmd"
set "verb=unregister"
set "done=unregistered"
set "flag=/u"
shift
goto options
:unknown
echo %script%: unknown option %1; usage: install.cmd [/u] [/quiet]
set "status=3"
goto leave

:parsed
rem The bitness of Windows, from what it tells its processes: a 32-bit cmd on
rem 64-bit Windows sees x86 and, in PROCESSOR_ARCHITEW6432, the machine's own.
set "windows="
for %%a in (AMD64 ARM64) do (
  if /i "%PROCESSOR_ARCHITECTURE%"=="%%a" set "windows=64"
  if /i "%PROCESSOR_ARCHITEW6432%"=="%%a" set "windows=64"
)
if not defined windows if /i "%PROCESSOR_ARCHITECTURE%"=="x86" if not defined PROCESSOR_ARCHITEW6432 set "windows=32"
if defined windows goto rights
echo %script%: cannot tell whether this Windows is 32- or 64-bit: PROCESSOR_ARCHITECTURE is "%PROCESSOR_ARCHITECTURE%", PROCESSOR_ARCHITEW6432 is "%PROCESSOR_ARCHITEW6432%"
echo %script%: register each module by hand with the regsvr32 of its bitness
set "status=3"
goto leave

:rights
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
set "status=2"
goto leave

:elevated
rem A program run as administrator does not see the network drives that the
rem user mapped, and a registration by such a letter names a module that
rem other sessions, users and services cannot reach. Where the user keeps
rem the letter mapped (HKCU\Network: the mappings restored at logon), the
rem share's own path is taken, when this script lies there too.
set "drive=%~d0"
set "remote="
if not "%drive:~1%"==":" goto located
for /f "tokens=1,2,*" %%a in ('reg query "HKCU\Network\%drive:~0,1%" /v RemotePath 2^>nul') do if /i "%%a"=="RemotePath" set "remote=%%c"
if not defined remote goto located
if "%remote:~-1%"=="\" set "remote=%remote:~0,-1%"
if not exist "%remote%%~p0%~nx0" goto located
set "here=%remote%%~p0"
echo %script%: %drive% is the network folder %remote%; %verb%ing by its network path, which every session reaches
:located
if exist "%here%%~nx0" goto reached
echo %script%: cannot reach its own folder %here%: a program run as administrator does not see the network drives that the user mapped
echo %script%: run it by the folder's network path (\\server\share\...\%~nx0), or copy the package to a local folder and run it there
set "status=4"
goto leave

:reached
if "%windows%"=="32" goto windows32
rem 64-bit Windows has the 32-bit tools in SysWOW64. A 32-bit cmd reaches the
rem 64-bit System32 only as Sysnative.
set "system64=%SystemRoot%\System32"
if defined PROCESSOR_ARCHITEW6432 set "system64=%SystemRoot%\Sysnative"
call :run x86 "%SystemRoot%\SysWOW64\regsvr32.exe" 32-bit
call :run x64 "%system64%\regsvr32.exe" 64-bit
goto finish

:windows32
call :run x86 "%SystemRoot%\System32\regsvr32.exe" 32-bit
echo %script%: skipped x64\Tavrin.ax: this is 32-bit Windows, which runs no 64-bit programs

:finish
if "%status%"=="0" goto leave
echo %script%: something failed; x86\tavrin-check.exe and x64\tavrin-check.exe say what is wrong

:leave
if "%window%"=="console" goto end
if defined quiet goto end
echo %script%: press a key to close this window
pause >nul
:end
exit /b %status%

rem :run FOLDER REGSVR32 BITNESS: one module with one regsvr32, and its result.
:run
set "module=%here%%~1\Tavrin.ax"
if exist "%module%" goto present
echo %script%: FAILED to %verb% %~1\Tavrin.ax: "%module%" is missing
set "status=1"
goto :eof
:present
if exist "%~2" goto tool
echo %script%: FAILED to %verb% %~1\Tavrin.ax for %~3 programs: %~2 is missing
set "status=1"
goto :eof
:tool
"%~2" /s %flag% "%module%"
set "code=%errorlevel%"
if "%code%"=="0" goto succeeded
echo %script%: FAILED to %verb% %~1\Tavrin.ax for %~3 programs: %~2 exited with %code%
set "status=1"
goto :eof
:succeeded
echo %script%: %done% %~1\Tavrin.ax for %~3 programs (%~2)
goto :eof
