mod debian/build-module/modules/halvok5.so
mod debian/halvok5.ini
