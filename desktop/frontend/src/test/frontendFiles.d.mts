export function frontendText(relative: string): string;
export function frontendBytes(relative: string): Uint8Array;
export function frontendFiles(relativeDir: string, suffix: string): string[];
