export function frontendText(relative: string): string;
export function frontendBytes(relative: string): Uint8Array;
