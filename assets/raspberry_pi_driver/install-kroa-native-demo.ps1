# Developer-mode demonstration of the Raspberry Pi camera driver installer. It prints what an
# installation would do and changes nothing on this system.
param(
    [string]$Adapter = "rpi22",
    [string]$CameraModule = "",
    [string]$Port = "auto"
)

$ErrorActionPreference = "Stop"

function Write-Step([string]$Text) {
    Write-Output $Text
    Start-Sleep -Milliseconds 300
}

Write-Step "Raspberry Pi camera driver installer (developer demo)"
Write-Step "Adapter: $Adapter"
Write-Step "Camera module: $CameraModule"
Write-Step "Port: $Port"
Write-Step "[1/4] Checking the kernel and the boot configuration... (demo, nothing read)"
Write-Step "[2/4] Installing the kroa kernel module... (demo, skipped)"
Write-Step "[3/4] Adding the device-tree overlay for $Adapter on port $Port... (demo, skipped)"
Write-Step "[4/4] Updating the boot configuration... (demo, skipped)"
Write-Output "Demo installation finished. No system files were modified."
exit 0
