// Thin wrappers over the DOS file, drive and directory services (dos_call). Each returns 0 on
// success or the DOS error code.
#pragma once

#include <stdint.h>

enum : uint8_t { DOS_READ = 0, DOS_WRITE = 1, DOS_READ_WRITE = 2 };
enum : uint8_t { DOS_SEEK_SET = 0, DOS_SEEK_CUR = 1, DOS_SEEK_END = 2 };

uint16_t dos_open(const char* path, uint8_t mode, uint16_t* handle);
uint16_t dos_create(const char* path, uint16_t* handle);             // truncates an existing file
uint16_t dos_close(uint16_t handle);
uint16_t dos_read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done);
uint16_t dos_write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done);
uint16_t dos_seek(uint16_t handle, uint8_t whence, int32_t offset, uint32_t* position);
uint16_t dos_delete(const char* path);
uint8_t  dos_get_drive();                                             // 0 = A:
void     dos_set_drive(uint8_t drive);
uint16_t dos_get_directory(uint8_t drive, char* out64);              // drive 0 = current, 1 = A:
uint16_t dos_change_directory(const char* path);
// Function 60h: the full name DOS makes of the path (drive, upper case, '.' and '..' resolved),
// into out128 (128 bytes).
uint16_t dos_truename(const char* path, char* out128);
uint16_t dos_version();                                               // AL major, AH minor
void     dos_print_dollar(const char* text);                          // function 09h
