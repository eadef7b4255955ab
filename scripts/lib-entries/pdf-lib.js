export * from 'pdf-lib';
