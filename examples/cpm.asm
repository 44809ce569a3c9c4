; A CP/M program put straight onto a virtual CP/M disk: HELLO.COM on drive A
; of cpm.img, a 256K disk that is made and formatted on first use.
; Run "tevo examples/cpm.asm", then for example (cpmtools, with
; examples/diskdefs copied to the current folder):
;   cpmls -f tevo-small -l cpm.img
        EMULATE_SPECTRUM "CPM"

Tevo_cpm_drives          = "cpm.img"   ; the drive file (a bare name: the current folder)
Tevo_cpm_create          = 1           ; make and format it when it does not exist
Tevo_cpm_sec_per_track   = 32          ; tracks of 32 sectors of 128 bytes
Tevo_cpm_sec_per_block   = 16          ; 2K allocation blocks
Tevo_cpm_blocks_per_disk = 128         ; 256K per disk
Tevo_cpm_dir_cnt         = 64          ; directory entries
Tevo_cpm_res_tracks_0    = 2           ; system tracks before the directory
Tevo_cpm_disk_cnt        = 1           ; one disk in the file: drive A

BDOS    EQU     5
        ORG     $100                    ; CP/M programs start at $100
start:  LD      C,9                     ; BDOS 9: print the text at DE up to "$"
        LD      DE,message
        CALL    BDOS
        RET                             ; back to the command prompt
message:
        DB      "Hello from tevo!",13,10,"$"
finish:
        OUTPUT_CPM "A:HELLO.COM", start, finish-start
