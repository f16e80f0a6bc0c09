export function pageFiles(): string[];
export function packageImports(): { from: string; name: string }[];
export function importArrows(): { from: string; to: string }[];
