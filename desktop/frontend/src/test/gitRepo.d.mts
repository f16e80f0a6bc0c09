export function canRunGit(): boolean;
export interface ProgramRepository {
  dir: string;
  git(...args: string[]): void;
  write(relative: string, text: string): void;
  runsProgram(command: string): boolean;
  remove(): void;
}
export function repoNamingPrograms(settings?: [string, string][], attributes?: string): ProgramRepository;
export function emptyFolder(): { dir: string; remove(): void };
export function readAsBackEnd(path: string): Promise<string>;
