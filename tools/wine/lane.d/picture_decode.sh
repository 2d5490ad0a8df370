# Sourced by tools/checks/wine-lane.sh. z8_picture_decode.exe (FFmpeg 8.1 and dav1d for Windows)
# against the Linux program of the ffmpeg81 preset (the same FFmpeg 8.1 and dav1d for Linux) on the
# process tests' request streams, every committed HEVC and AV1 fixture as a one-record stream and
# all of them in one stream, plus an argument with a valid request: records byte for byte, exit
# statuses, nothing on standard error.
lane_decoder_streams picture_decode z8_picture_decode "every one-picture fixture in one stream"
