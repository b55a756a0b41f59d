// Processor faults (invalid memory access, bus error, illegal instruction, arithmetic faults)
// raised as failures at the faulting instruction, so that they are reported like any other.
#pragma once

void InstallProcessorFaultHandlers();
