# Developer-mode demonstration of the NVIDIA Jetson camera driver installer. It prints what an
# installation would do and changes nothing on this system.
param(
    [string]$JetPackLabel = "",
    [string]$Platform = "none",
    [string]$Module = "",
    [string]$Reboot = "no"
)

$ErrorActionPreference = "Stop"

function Write-Step([string]$Text) {
    Write-Output $Text
    Start-Sleep -Milliseconds 300
}

Write-Step "NVIDIA Jetson camera driver installer (developer demo)"
Write-Step "JetPack: $JetPackLabel"
Write-Step "Platform: $Platform"
Write-Step "Camera module: $Module"
Write-Step "Reboot after install: $Reboot"
Write-Step "[1/4] Checking the L4T release... (demo, nothing read)"
Write-Step "[2/4] Installing the camera kernel modules... (demo, skipped)"
Write-Step "[3/4] Installing the device-tree overlay for $Platform... (demo, skipped)"
Write-Step "[4/4] Enabling the camera service... (demo, skipped)"
Write-Output "Demo installation finished. No system files were modified."
exit 0
