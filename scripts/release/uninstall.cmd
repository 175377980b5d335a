@echo off
rem Removes what install.cmd registered, each module with the regsvr32 of its
rem own bitness. Run it as administrator.
rem Usage: uninstall.cmd [/quiet]   (as for install.cmd)
rem install.cmd goes on in this cmd, without call, and its exit status is the
rem script's.
"%~dp0install.cmd" /u %*
