@echo off
rem Removes what install.cmd registered, each module with the regsvr32 of its
rem own bitness. Run it as administrator.
call "%~dp0install.cmd" /u
exit /b %errorlevel%
